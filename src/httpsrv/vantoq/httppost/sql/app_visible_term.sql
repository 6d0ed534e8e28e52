(isnull(a.perm_id, '') = '' or exists (select 1 from {{.AppSchemaName}}.ztuser_role r
inner join {{.AppSchemaName}}.perm_role p on p.id = r.role_id and p.state = 1
where r.user_id = ? and (p.isadmin = 1 or exists (select 1 from {{.AppSchemaName}}.perm_role_detail d
where d.role_id = r.role_id and d.perm_id = a.perm_id and d.rule_id in ('list', 'get')))))
