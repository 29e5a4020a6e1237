set names utf8mb4;
set @tabulon_sql_mode = @@session.sql_mode;
set session sql_mode = concat_ws(',', nullif(trim(both ',' from replace(concat(',', @@session.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ',')), ''), 'STRICT_ALL_TABLES');
start transaction;
delete from `sqlfile_t`;
insert into `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`) 
  values (1,'it\'s',1234.5,str_to_date('2020-01-02 03:04:05','%Y-%m-%d %H:%i:%s'),str_to_date('01\'02\'2020','%d\'%m\'%Y')) ;
insert into `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`) 
  values (2,null,null,null,null) ;
insert into `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`) 
  values (3,'ends with \\',-7,str_to_date('2021-12-31 23:59:59','%Y-%m-%d %H:%i:%s'),str_to_date('31\'12\'2021','%d\'%m\'%Y')) ;
insert into `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`) 
  values (5,'emoji 😀 line\r\nbreak',-0.5,str_to_date('1999-12-31 00:00:00','%Y-%m-%d %H:%i:%s'),str_to_date('29\'02\'2000','%d\'%m\'%Y')) ;
commit;
set session sql_mode = @tabulon_sql_mode;
