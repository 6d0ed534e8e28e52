-- One row per shop with memberships: its clerks as a JSON array text.
create view {{.AppSchemaName}}.v_shop_clerks
as
select s.shop_id, {{.AppSchemaName}}.f_shop_staffs_json(s.shop_id, 0) as clerks
from (select distinct shop_id from {{.AppSchemaName}}.shop_user with (nolock)) s
