select u.field from {{.AppSchemaName}}.user_output_field u
inner join {{.AppSchemaName}}.output_field o on o.app_id = u.app_id and o.field = u.field
where u.app_id = 'customer' and u.user_id = ? and u.state = 1 order by u.order_index
