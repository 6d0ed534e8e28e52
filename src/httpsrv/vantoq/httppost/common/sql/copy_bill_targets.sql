select {{if .Granted}}distinct a.order_index, {{end}}a.id, replace(a.name, '开单', '') name,
case when isnull(a.add_bill_page_id, '') <> '' then a.add_bill_page_id else a.app_page_name end routeName
from {{.AppSchemaName}}.app_tree a
{{- if .Granted}}
inner join {{.AppSchemaName}}.perm_role_detail d on a.perm_id = d.perm_id
inner join {{.AppSchemaName}}.perm_role r on d.role_id = r.id and r.state = 1
inner join {{.AppSchemaName}}.ztuser_role u on u.role_id = r.id
where u.user_id = ? and d.rule_id = 'add' and
{{- else}} where{{end}} a.id in ({{.Marks}}) order by a.order_index
