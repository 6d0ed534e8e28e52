select a.app_id, a.rule_id, p.name, case when d.rule_id is null then 0 else 1 end as value
from {{.AppSchemaName}}.app_perm_rule a
inner join {{.AppSchemaName}}.app_tree t on t.id = a.app_id and t.app_type = 1
left join {{.AppSchemaName}}.perm_rule p on p.id = a.rule_id
left join {{.AppSchemaName}}.perm_role_detail d on d.rule_id = a.rule_id and d.role_id = ? and d.perm_id = t.perm_id
order by p.order_index
