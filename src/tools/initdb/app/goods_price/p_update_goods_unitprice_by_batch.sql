create procedure {{.AppSchemaName}}.p_update_goods_unitprice_by_batch
    @table varchar(100),
    @price_field varchar(100),
    @customerid_field varchar(100),
    @goodsid_field varchar(100)
{{.WithEncryption}}
as
begin
    set nocount on

    -- Writes each row's tag price for its customer's price type. One set-based update over the
    -- work table: the customers' price columns are worked out once per customer, so the callers
    -- (report procedures on shared connections) need no connection-wide cursor. The table name is
    -- the caller's own (it may carry a schema); the column names are quoted.
    declare @sql nvarchar(max)
    set @sql = N'update t set ' + quotename(@price_field) + N' = isnull(case p.price_column'
        + N' when ''UnitPrice'' then g.UnitPrice'
        + N' when ''DpPrice2'' then g.DpPrice2'
        + N' when ''DpPrice3'' then g.DpPrice3'
        + N' when ''DpPrice4'' then g.DpPrice4'
        + N' when ''DpPrice5'' then g.DpPrice5'
        + N' when ''DpPrice6'' then g.DpPrice6'
        + N' when ''DpPrice7'' then g.DpPrice7'
        + N' when ''DpPrice8'' then g.DpPrice8'
        + N' when ''DpPrice9'' then g.DpPrice9'
        + N' when ''DpPrice10'' then g.DpPrice10'
        + N' when ''DpPrice11'' then g.DpPrice11'
        + N' when ''DpPrice12'' then g.DpPrice12'
        + N' end, 0)'
        + N' from ' + @table + N' t'
        + N' inner join (select c.Customer_ID customer_id, '
        + N'{{.AppSchemaName}}.f_get_goods_unitprice_field_by_batch(c.Customer_ID) price_column'
        + N' from dbo.Customer c with (nolock)'
        + N' where c.Customer_ID in (select ' + quotename(@customerid_field) + N' from ' + @table + N')) p'
        + N' on p.customer_id = t.' + quotename(@customerid_field)
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = t.' + quotename(@goodsid_field)
    exec sp_executesql @sql
end
