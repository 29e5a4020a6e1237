insert into t (a,b) values (:a, ':b')
 on duplicate key update a=:a