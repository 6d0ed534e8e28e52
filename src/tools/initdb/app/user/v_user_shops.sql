-- One row per user with shop memberships: the shops as a JSON array text of ids and ERP names.
create view {{.AppSchemaName}}.v_user_shops
as
select u.user_id, {{.AppSchemaName}}.f_user_shops_json(u.user_id) as shops
from (select distinct user_id from {{.AppSchemaName}}.shop_user with (nolock)) u
