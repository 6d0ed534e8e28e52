create procedure {{.AppSchemaName}}.p_goods_overview_retail_vip_detail_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @goods_id varchar(100),
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @customers varchar(100) = '',
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The members who bought the goods in the shops, one row each in card order: quantity (returns
    -- negative), bills and the day of the last purchase.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @out nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = '' then N'a."vip_code",a."vip_name",a."qty",a."times",a."last_date"'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'select row_number() over (order by rtrim(v.Vip)) id, rtrim(v.Vip) vip_code, v.Name vip_name, '
            + N'sum(b.Quantity) qty, count(distinct a.CheckID) times, '
            + N'convert(varchar(10), max(case when b.Quantity > 0 then a.CheckDate end), 120) last_date into ' + @table
            + N' from dbo.vn_Check a with (nolock) inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID'
            + N' inner join dbo.CustomerVip v with (nolock) on a.Vip_Card = v.Vip where a.Posted = 1'
        if isnull(@goods_id, '') <> ''
            set @sql = @sql + N' and b.Goods_No = @goods_id'
        if isnull(@date_begin, '') <> ''
            set @sql = @sql + N' and cast(a.CheckDate as date) >= @date_begin'
        if isnull(@date_end, '') <> ''
            set @sql = @sql + N' and cast(a.CheckDate as date) <= @date_end'
        if isnull(@ignoreright, 0) = 0
            set @sql = @sql + N' and exists (select 1 from dbo.RightCust r where r.UserNo = @userid'
                + N' and r.Customer_ID in (a.Customer_ID, N''全部''))'
        if isnull(@customers, '') <> ''
            set @sql = @sql + N' and a.Customer_ID in (select id from ' + quotename(@customers) + N')'
        set @sql = @sql + N' group by rtrim(v.Vip), v.Name'
        exec sp_executesql @sql, N'@goods_id varchar(100), @date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
            @goods_id, @date_begin, @date_end, @userid
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N'a.id rptid, a.id ordidx, a.id, ' + @out
    {{template "rpt_table_page" "a"}}
end
