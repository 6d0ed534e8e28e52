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
    declare @sql nvarchar(max), @price_customers nvarchar(max)
    set @price_customers = N'select ' + quotename(@customerid_field) + N' from ' + @table
    {{template "tag_price_columns" .}}
    set @sql = N'update t set ' + quotename(@price_field) + N' = ' + {{template "tag_price_case"}}
        + N' from ' + @table + N' t'
        + N' inner join #price_columns p on p.customer_id = t.' + quotename(@customerid_field)
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = t.' + quotename(@goodsid_field)
    exec sp_executesql @sql
    drop table #price_columns
end
