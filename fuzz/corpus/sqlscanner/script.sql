select 1; -- x;
/* ; */ select ':x' # c
; select [a:b], 'it''s', `q``;`