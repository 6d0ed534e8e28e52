create procedure {{.AppSchemaName}}.p_shop_pdstock_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @shop_id varchar(100) = '',
    @region_id varchar(100) = '',
    @goods_id varchar(100) = '',
    @pdtype varchar(100) = '',
    @pdtimes varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = '',
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop stocktaking list: one report row per stocktaking bill of a shop (PdStock of Type 2)
    -- in kxrpt.r<tag> on a reset, numbered again in @orderby's order when one is asked for, then
    -- one page of it. The shops are those of the user's RightCust rows.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @daycol nvarchar(100), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @daycol = N'a.PdStock_Date'

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), state int not null default 0, print_times int not null default 0, '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '
            + N'pdtimes_name varchar(50), audit_time datetime, created_at varchar(50), shop_code varchar(100), '
            + N'shop_name varchar(100), state_code varchar(100), state_text varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, pdtimes_name, '
            + N'audit_time, created_at, shop_code, shop_name, remark) '
            + N'select a.PdStockID, a.PdStockID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(g.UnitPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(10), a.PdStock_Date, 120), '
            + N'a.PdTimes, a.PostedDate, convert(varchar(10), a.Input_Date, 120), rtrim(a.Customer_ID), '
            + N'case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end, left(a.Remark, 500) '
            + N'from dbo.PdStock a with (nolock) '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'left join dbo.PdStockGoods b on b.PdStockID = a.PdStockID '
            + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
            + N'where a.[Type] = 2 and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid '
            + N'and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.PdStockID like ''%'' + @keywords + ''%'' or a.Customer_ID like ''%'' + @keywords + ''%'''
                + N' or isnull(c.Abbrev, '''') like ''%'' + @keywords + ''%'' or isnull(c.Customer_Na, '''') like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> ''
            set @sql = @sql + N' and a.PdStockID like ''%'' + @code + ''%'''
        if isnull(@shop_id, '') <> ''
            set @sql = @sql + N' and a.Customer_ID = @shop_id'
        if isnull(@region_id, '') <> ''
            set @sql = @sql + N' and c.Region = @region_id'
        if isnull(@pdtimes, '') <> ''
            set @sql = @sql + N' and a.PdTimes = @pdtimes'
        if isnull(@goods_id, '') <> ''
            set @sql = @sql + N' and b.Goods_No = @goods_id'
        {{template "bill_list_day_conditions" .}}
        set @sql = @sql + N' group by a.PdStockID, a.PdStock_Date, a.Input_Date, a.PostedDate, a.Customer_ID, '
            + N'c.Abbrev, c.Customer_Na, a.PdTimes, '
            + N'isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Input_Date desc, a.PdStockID desc'

        set @params = N'@userid varchar(100), @keywords varchar(100), @code varchar(100), @shop_id varchar(100), '
            + N'@region_id varchar(100), @goods_id varchar(100), @pdtimes varchar(100), @state int, '
            + N'@created_begin varchar(10), @created_end varchar(10), @bill_begin varchar(10), '
            + N'@bill_end varchar(10), @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, @keywords, @code, @shop_id, @region_id, @goods_id, @pdtimes,
            @state, @created_begin, @created_end, @bill_begin, @bill_end, @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid); '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''未审核'' '
            + N'where state_code is null and state <> 1'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, a.pdtimes_name, '
            + N'a.audit_time, a.created_at, a.shop_code, a.shop_name, a.state_code, a.state_text, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.pdtimes_name, t.shop_code, t.shop_name, t.bill_date, t.created_at, t.audit_time, t.quantity, '
        + N't.amount, t.state_code, t.state_text, t.print_times, t.remark from ' + @table
        + N' t where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
