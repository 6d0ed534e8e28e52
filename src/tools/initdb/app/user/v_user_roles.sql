-- One row per user with role rows: the roles that exist, as a JSON array text; null when none of
-- them does.
create view {{.AppSchemaName}}.v_user_roles
as
select u.user_id, {{.AppSchemaName}}.f_user_roles_json(u.user_id) as roles
from (select distinct user_id from {{.AppSchemaName}}.ztuser_role with (nolock)) u
