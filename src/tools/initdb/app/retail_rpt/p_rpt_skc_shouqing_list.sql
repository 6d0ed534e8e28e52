create procedure {{.AppSchemaName}}.p_rpt_skc_shouqing_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Sell-through per goods and colour (SKC) from its first receipt from a supplier on: the SKCs
    -- are chosen by the day of their first receipt, their totals cover their whole history.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @qty nvarchar(max), @page nvarchar(max),
        @n int, @k int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        -- One expression over every size column: no statement looks up a goods' own size class.
        {{template "size_count"}}
        set @qty = N'0'
        set @k = 1
        while @k <= isnull(@n, 0)
        begin
            set @qty = @qty + N' + isnull(c.S' + cast(@k as nvarchar(10)) + N', 0)'
            set @k = @k + 1
        end

        set @where = N''
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
                and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}

        create table #first (goods_no varchar(50) not null, colorid varchar(20) not null, frecvdate datetime null)
        set @sql = N'insert into #first (goods_no, colorid, frecvdate)
            select b.Goods_No, c.ColorID, min(a.Receipt_Date)
            from dbo.Pureceipt a with (nolock)
            inner join dbo.PureceiptGoods b with (nolock) on a.PureceiptID = b.PureceiptID
            inner join dbo.PuReceiptDetail c with (nolock) on b.PureceiptGoodsID = c.PuReceiptGoodsID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1' + @where + N'
            group by b.Goods_No, c.ColorID
            having 1 = 1'
            + case when isnull(@date_begin, '') <> '' then N' and min(a.Receipt_Date) >= @date_begin' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and min(a.Receipt_Date) <= @date_end' else N'' end
        exec sp_executesql @sql, N'@date_begin varchar(100), @date_end varchar(100), @userid varchar(100)',
            @date_begin, @date_end, @userid
        create index idx_gcf on #first (goods_no, colorid, frecvdate)

        select t.goods_no, t.colorid, t.frecvdate, min(a.PureceiptID) PureceiptID
        into #bill
        from #first t
        inner join dbo.Pureceipt a with (nolock) on a.Receipt_Date = t.frecvdate and a.Posted = 1 and a.[Type] = 1
        inner join dbo.PureceiptGoods b with (nolock) on a.PureceiptID = b.PureceiptID and b.Goods_No = t.goods_no
        inner join dbo.PuReceiptDetail c with (nolock) on b.PureceiptGoodsID = c.PuReceiptGoodsID and c.ColorID = t.colorid
        group by t.goods_no, t.colorid, t.frecvdate

        set @sql = N'select row_number() over (order by t.goods_no, t.colorid) id, g.avatar_url, g.name goods_name,
                rtrim(t.goods_no) goods_code, rtrim(t.colorid) color_code, convert(char(10), t.frecvdate, 120) frecvdate,
                sum(' + @qty + N') frecvqty, cast(0 as int) recvqty, cast(0 as int) salesqty, cast(0 as int) retqty,
                cast('''' as varchar(50)) shouqinglv, cast('''' as varchar(50)) retrate
            into ' + @table + N'
            from dbo.Pureceipt a with (nolock)
            inner join dbo.PureceiptGoods b with (nolock) on a.PureceiptID = b.PureceiptID
            inner join dbo.PuReceiptDetail c with (nolock) on b.PureceiptGoodsID = c.PuReceiptGoodsID
            inner join #bill t on a.PureceiptID = t.PureceiptID and t.goods_no = b.Goods_No and t.colorid = c.ColorID
            inner join {{.AppSchemaName}}.v_goods g on t.goods_no = g.id
            group by t.goods_no, t.colorid, t.frecvdate, g.avatar_url, g.name'
        exec sp_executesql @sql

        -- The totals of each listed SKC over its whole history.
        set @sql = N'update r set recvqty = s.qty from ' + @table + N' r inner join (select b.Goods_No, c.ColorID, sum(' + @qty + N') qty
                from dbo.Pureceipt a with (nolock)
                inner join dbo.PureceiptGoods b with (nolock) on a.PureceiptID = b.PureceiptID
                inner join dbo.PuReceiptDetail c with (nolock) on b.PureceiptGoodsID = c.PuReceiptGoodsID
                where a.Posted = 1 and a.[Type] = 1 and exists (select 1 from #first f where f.goods_no = b.Goods_No)
                group by b.Goods_No, c.ColorID) s on s.Goods_No = r.goods_code and s.ColorID = r.color_code'
        exec sp_executesql @sql
        set @sql = N'update r set salesqty = s.qty from ' + @table + N' r inner join (select b.Goods_No, c.ColorID, sum(' + @qty + N') qty
                from dbo.vn_Check a with (nolock)
                inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
                inner join dbo.vn_CheckDetail c with (nolock) on b.CheckGoodsID = c.CheckGoodsID
                where a.Posted = 1 and exists (select 1 from #first f where f.goods_no = b.Goods_No)
                group by b.Goods_No, c.ColorID) s on s.Goods_No = r.goods_code and s.ColorID = r.color_code'
        exec sp_executesql @sql
        set @sql = N'update r set retqty = s.qty from ' + @table + N' r inner join (select b.Goods_No, c.ColorID, sum(' + @qty + N') qty
                from dbo.PuReturn a with (nolock)
                inner join dbo.PuReturnGoods b with (nolock) on a.PuReturnID = b.PuReturnID
                inner join dbo.PuReturnDetail c with (nolock) on b.PuReturnGoodsID = c.PuReturnGoodsID
                where a.Posted = 1 and exists (select 1 from #first f where f.goods_no = b.Goods_No)
                group by b.Goods_No, c.ColorID) s on s.Goods_No = r.goods_code and s.ColorID = r.color_code'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set shouqinglv = cast(cast(100.0 * salesqty / recvqty as decimal(18, 2)) as varchar(40)) + ''%''
                where salesqty <> 0 and recvqty <> 0
            update ' + @table + N' set retrate = cast(cast(100.0 * retqty / recvqty as decimal(18, 2)) as varchar(40)) + ''%''
                where retqty <> 0 and recvqty <> 0
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #bill
        drop table #first
    end

    set @page = N't.id rptid, t.id ordidx, t.id id, t.avatar_url, t.goods_name, t.goods_code, t.color_code, t.shouqinglv,
        t.frecvdate, t.frecvqty, t.recvqty, t.salesqty, t.retqty, t.retrate'
    {{template "rpt_table_page" "t"}}
end
