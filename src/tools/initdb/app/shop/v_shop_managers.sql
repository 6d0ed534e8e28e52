-- One row per shop with memberships: its managers as a JSON array text.
create view {{.AppSchemaName}}.v_shop_managers
as
select s.shop_id, {{.AppSchemaName}}.f_shop_staffs_json(s.shop_id, 1) as managers
from (select distinct shop_id from {{.AppSchemaName}}.shop_user with (nolock)) s
