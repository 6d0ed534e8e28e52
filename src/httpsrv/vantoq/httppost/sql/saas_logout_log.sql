insert into {{.AppSchemaName}}.operation_log (user_id,user_code,ip,request_uri,action,item_name)values(?,?,?,?,'退出','系统')
