select a.*, m.managers, c.clerks from {{.AppSchemaName}}.v_shop a
left join {{.AppSchemaName}}.v_shop_managers m on m.shop_id = a.id
left join {{.AppSchemaName}}.v_shop_clerks c on c.shop_id = a.id
