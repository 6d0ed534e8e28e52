create procedure {{.AppSchemaName}}.p_rpt_one_goods_purch_detail_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @goods_id varchar(100) = '',
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The audited receipts and returns of one goods, newest first, one row per bill and unit
    -- price; returns count negative. @rawoutfields and @columns come from the server's column map;
    -- the goods and the keyword are parameters.
    set nocount on
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max), @match nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_type_id",a."bill_type",a."bill_code",a."bill_date",a."price",a."quantity",a."amount",'
            + N'a."supplier_abbrev",a."remark"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @match = case when isnull(@keywords, '') = '' then N''
            else N' and (a.{id} like ''%'' + @keywords + ''%'' or a.Manual_ID like ''%'' + @keywords + ''%'''
                + N' or a.Supply_No like ''%'' + @keywords + ''%'' or s.Supply_Abv like ''%'' + @keywords + ''%'''
                + N' or s.Supply_Na like ''%'' + @keywords + ''%'')' end
        set @sql = N'select row_number() over (order by u.bill_date desc, u.bill_type_id, u.bill_code desc) id,'
            + N' u.bill_code resid, u.* into ' + @table + N' from ('
            + N'select ''pureceipt'' bill_type_id, N''|^green^|进货'' bill_type, a.PuReceiptID bill_code,'
            + N' convert(char(10), a.Receipt_Date, 120) bill_date, g.UnitPrice price, sum(g.Quantity) quantity,'
            + N' sum(g.Quantity * g.UnitPrice) amount, s.Supply_Abv supplier_abbrev, convert(varchar(300), a.Remark) remark'
            + N' from dbo.PuReceipt a with (nolock) inner join dbo.PuReceiptGoods g with (nolock) on g.PuReceiptID = a.PuReceiptID'
            + N' left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No'
            + N' where a.Posted = 1 and a.[Type] = 1 and g.Goods_No = @goods_id' + replace(@match, N'{id}', N'PuReceiptID')
            + N' group by a.PuReceiptID, convert(char(10), a.Receipt_Date, 120), g.UnitPrice, s.Supply_Abv,'
            + N' convert(varchar(300), a.Remark)'
            + N' union all select ''pureturn'', N''|^red^|退货'', a.PuReturnID, convert(char(10), a.Receipt_Date, 120),'
            + N' g.UnitPrice, -sum(g.Quantity), -sum(g.Quantity * g.UnitPrice), s.Supply_Abv, convert(varchar(300), a.Remark)'
            + N' from dbo.PuReturn a with (nolock) inner join dbo.PuReturnGoods g with (nolock) on g.PuReturnID = a.PuReturnID'
            + N' left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No'
            + N' where a.Posted = 1 and g.Goods_No = @goods_id' + replace(@match, N'{id}', N'PuReturnID')
            + N' group by a.PuReturnID, convert(char(10), a.Receipt_Date, 120), g.UnitPrice, s.Supply_Abv,'
            + N' convert(varchar(300), a.Remark)) u'
        exec sp_executesql @sql, N'@goods_id varchar(100), @keywords varchar(100)', @goods_id, @keywords
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
