insert into {{.AppSchemaName}}.operation_log (user_id,user_code,ip,request_uri,action,item_name,item_id,item_code)values(?,?,?,?,'上传','文件',?,?)
