select g.field from {{.AppSchemaName}}.global_output_field g
inner join {{.AppSchemaName}}.output_field o on o.app_id = g.app_id and o.field = g.field
where g.app_id = 'customer' and g.state = 1 order by g.order_index
