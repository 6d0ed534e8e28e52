select top 1 id, code, name, state from {{.AppSchemaName}}.v_user where id = ?
