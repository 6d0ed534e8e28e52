create procedure {{.AppSchemaName}}.p_update_goods_unitprice_by_batch
    @table varchar(100),
    @price_field varchar(100),
    @customerid_field varchar(100),
    @goodsid_field varchar(100)
{{.WithEncryption}}
as
begin
    set nocount on

    -- Writes each row's tag price for its customer's price type, set-based over the work table:
    -- the price column of each customer of the table is worked out once, into #price_columns, and
    -- the update joins it. (Called inside the update, the function ran once per row of the table,
    -- which over a report's size rows cost seconds.) The callers are report procedures on shared
    -- connections, so no connection-wide cursor. The table name is the caller's own (it may carry a
    -- schema); the column names are quoted.
    declare @sql nvarchar(max)
    create table #price_columns (customer_id varchar(100) not null primary key, price_column varchar(50) null)
    set @sql = N'insert into #price_columns (customer_id, price_column)'
        + N' select c.Customer_ID, {{.AppSchemaName}}.f_get_goods_unitprice_field_by_batch(c.Customer_ID)'
        + N' from dbo.Customer c with (nolock)'
        + N' where c.Customer_ID in (select ' + quotename(@customerid_field) + N' from ' + @table + N')'
    exec sp_executesql @sql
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
        + N' inner join #price_columns p on p.customer_id = t.' + quotename(@customerid_field)
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = t.' + quotename(@goodsid_field)
    exec sp_executesql @sql
    drop table #price_columns
end
