set names utf8mb4;
set @tabulon_sql_mode = @@session.sql_mode;
set session sql_mode = concat_ws(',', nullif(trim(both ',' from replace(concat(',', @@session.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ',')), ''), 'STRICT_ALL_TABLES');
start transaction;
INSERT INTO `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`)
VALUES (1,'it\'s',1234.5,str_to_date('2020-01-02 03:04:05','%Y-%m-%d %H:%i:%s'),str_to_date('01\'02\'2020','%d\'%m\'%Y'))
ON DUPLICATE KEY UPDATE `name`='it\'s',`amount`=1234.5,`at`=str_to_date('2020-01-02 03:04:05','%Y-%m-%d %H:%i:%s'),`d`=str_to_date('01\'02\'2020','%d\'%m\'%Y');
INSERT INTO `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`)
VALUES (2,null,null,null,null)
ON DUPLICATE KEY UPDATE `name`=null,`amount`=null,`at`=null,`d`=null;
INSERT INTO `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`)
VALUES (3,'ends with \\',-7,str_to_date('2021-12-31 23:59:59','%Y-%m-%d %H:%i:%s'),str_to_date('31\'12\'2021','%d\'%m\'%Y'))
ON DUPLICATE KEY UPDATE `name`='ends with \\',`amount`=-7,`at`=str_to_date('2021-12-31 23:59:59','%Y-%m-%d %H:%i:%s'),`d`=str_to_date('31\'12\'2021','%d\'%m\'%Y');
INSERT INTO `sqlfile_t` (`id`,`name`,`amount`,`at`,`d`)
VALUES (5,'emoji 😀 line\r\nbreak',-0.5,str_to_date('1999-12-31 00:00:00','%Y-%m-%d %H:%i:%s'),str_to_date('29\'02\'2000','%d\'%m\'%Y'))
ON DUPLICATE KEY UPDATE `name`='emoji 😀 line\r\nbreak',`amount`=-0.5,`at`=str_to_date('1999-12-31 00:00:00','%Y-%m-%d %H:%i:%s'),`d`=str_to_date('29\'02\'2000','%d\'%m\'%Y');
commit;
set session sql_mode = @tabulon_sql_mode;
