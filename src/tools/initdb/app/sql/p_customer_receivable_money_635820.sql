create procedure {{.AppSchemaName}}.p_customer_receivable_money_635820
    @customer_ids_table varchar(100) = '',
    @customer_id_field varchar(100) = 'id',
    @customer_id varchar(100) = '',
    @end_date varchar(20) = '',
    @result_table varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- The receivable of each customer at the cut-off for the ERP generations without accounting
    -- rows: the amount of its last closing not after the cut-off, plus the lines of the posted
    -- bills dated after that closing day and not after the cut-off day.
    set nocount on

    declare @sql nvarchar(max), @ids_name nvarchar(400), @result_name nvarchar(400), @before datetime

    -- Table and column names come from callers: each part (a table, or a schema and a table) is
    -- checked and bracketed, so that no text of theirs ends up as SQL.
    if isnull(@customer_ids_table, '') <> ''
    begin
        if parsename(@customer_ids_table, 1) is null or parsename(@customer_ids_table, 3) is not null
           or isnull(@customer_id_field, '') = ''
           or @customer_ids_table like '%[^0-9A-Za-z_#@$.]%' or @customer_id_field like '%[^0-9A-Za-z_#@$]%'
        begin
            raiserror(N'无效的客户表名或字段名', 16, 1)
            return
        end
        set @ids_name = isnull(quotename(parsename(@customer_ids_table, 2)) + N'.', N'')
                     + quotename(parsename(@customer_ids_table, 1))
    end
    if isnull(@result_table, '') <> ''
    begin
        if parsename(@result_table, 1) is null or parsename(@result_table, 3) is not null
           or @result_table like '%[^0-9A-Za-z_#@$.]%'
        begin
            raiserror(N'无效的结果表名', 16, 1)
            return
        end
        set @result_name = isnull(quotename(parsename(@result_table, 2)) + N'.', N'')
                        + quotename(parsename(@result_table, 1))
    end

    if isnull(@end_date, '') = ''
        set @end_date = convert(varchar(10), getdate(), 120)
    -- Bills count by day: everything before the day after the cut-off.
    set @before = dateadd(day, datediff(day, 0, convert(datetime, @end_date, 120)) + 1, 0)

    -- The id keeps the full width of the caller's text: ERP customer ids can be longer than 20.
    create table #ids (id varchar(100) not null)
    if @ids_name is null
        insert into #ids (id) values (isnull(@customer_id, ''))
    else
    begin
        set @sql = N'insert into #ids (id) select distinct ' + quotename(@customer_id_field) + N' from '
                 + @ids_name + N' where ' + quotename(@customer_id_field) + N' is not null'
        exec sp_executesql @sql
    end

    -- savedate is the first day after the customer's closing: bills of the closing day are inside it.
    create table #closing (id varchar(100) not null, savedate datetime not null, amount decimal(18, 2) not null)
    create index ix_closing_id on #closing (id, savedate)
    insert into #closing (id, savedate, amount)
    select id, '1900-01-02', 0 from #ids
    update c set savedate = dateadd(day, datediff(day, 0, h.SaveDate) + 1, 0), amount = isnull(h.Amount, 0)
    from #closing c
    inner join (select r.Customer_ID, max(r.SaveDate) SaveDate
                from dbo.HReceivable r with (nolock)
                inner join #ids i on i.id = r.Customer_ID
                where r.SaveDate < @before
                group by r.Customer_ID) m on m.Customer_ID = c.id
    inner join dbo.HReceivable h with (nolock) on h.Customer_ID = m.Customer_ID and h.SaveDate = m.SaveDate

    create table #result (id varchar(100) not null, amount decimal(18, 2) not null)
    insert into #result (id, amount) select id, amount from #closing

    -- Shops: each with its mode and the account it settles under (itself when it names none).
    create table #shops (id varchar(100) not null, franchise bit not null, self_run bit not null,
                         account varchar(100) not null)
    insert into #shops (id, franchise, self_run, account)
    select Customer_ID,
           case when Mathod in (N'加盟', N'批发', N'代理') then 1 else 0 end,
           case when Mathod in (N'自营', N'专柜') then 1 else 0 end,
           isnull(nullif(rtrim(AccountCustomer_ID), ''), Customer_ID)
    from dbo.Customer with (nolock)
    create index ix_shops_id on #shops (id)

    -- Every counted bill line or row: the customer it counts for, its date and its signed amount.
    insert into #result (id, amount)
    select c.id, sum(x.amount)
    from (
        select b.Customer_ID customer_id, b.Delivery_Date bill_date, isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0) amount
        from dbo.Delivery b with (nolock)
        inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = b.DeliveryID
        where b.Posted = 1 and b.[Type] in (1, 2)
        union all
        select b.Customer_ID, b.Receipt_Date, -isnull(g.BalancePrice, 0) * isnull(g.Quantity, 0)
        from dbo.Pureceipt b with (nolock)
        inner join dbo.PureceiptGoods g with (nolock) on g.PureceiptID = b.PureceiptID
        where b.Posted = 1 and b.[Type] = 3 and b.ReturnType = N'批发'
        union all
        select b.Customer_ID, b.CheckDate, isnull(g.BalancePrice, 0) * isnull(g.Quantity, 0)
        from dbo.[Check] b with (nolock)
        inner join dbo.CheckGoods g with (nolock) on g.CheckID = b.CheckID
        where b.Posted = 1
        union all
        select Customer_ID, Charge_Date, isnull(Amount, 0)
        from dbo.Charges with (nolock) where Posted = 1
        union all
        select Customer_ID, Charge_Date, -isnull(Amount, 0)
        from dbo.ChargesEx with (nolock) where Posted = 1 and AddInAccount = 1
        union all
        select Customer_ID, Received_Date, -isnull(Amount, 0)
        from dbo.Payment with (nolock) where Posted = 1
        union all
        -- Between franchise shops of different accounts the sender is credited at its price ...
        select b.TOutShop, b.TOut_Date, -isnull(g.BalancePrice, 0) * isnull(g.Quantity, 0)
        from dbo.ShopTOut b with (nolock)
        inner join dbo.ShopTOutGoods g with (nolock) on g.ShopTOutID = b.ShopTOutID
        inner join #shops s on s.id = b.TOutShop
        inner join #shops r on r.id = b.TinShop
        where b.Posted = 1 and s.franchise = 1 and r.franchise = 1 and s.account <> r.account
        union all
        -- ... and a franchise shop's goods received by a self-run shop at the price of the sending
        -- line for the quantity received. One sending line per goods and grade is taken, so that a
        -- goods on two sending lines is not counted twice.
        select b.TOutShop, b.TIn_Date,
               -isnull((select top 1 sg.BalancePrice
                        from dbo.ShopToutGoods sg with (nolock)
                        where sg.ShopToutID = b.ShopToutID and sg.Goods_No = g.Goods_No
                          and isnull(sg.Grade, '') = isnull(g.Grade, '')
                        order by sg.ShopToutGoodsID), 0) * isnull(g.Quantity, 0)
        from dbo.ShopTIn b with (nolock)
        inner join dbo.ShopTInGoods g with (nolock) on g.ShopTInID = b.ShopTInID
        inner join #shops s on s.id = b.TOutShop
        inner join #shops r on r.id = b.TinShop
        where b.Posted = 1 and isnull(b.ShopTOutID, '') <> '' and s.franchise = 1 and r.self_run = 1
          and s.account <> r.account
        union all
        select b.TinShop, b.TOut_Date, isnull(g.InPrice, 0) * isnull(g.Quantity, 0)
        from dbo.ShopTOut b with (nolock)
        inner join dbo.ShopTOutGoods g with (nolock) on g.ShopTOutID = b.ShopTOutID
        inner join #shops s on s.id = b.TOutShop
        inner join #shops r on r.id = b.TinShop
        where b.Posted = 1 and r.franchise = 1 and s.account <> r.account
        union all
        select b.TOutShop, b.Move_Date, -isnull(g.BalancePrice, 0) * isnull(g.Quantity, 0)
        from dbo.ShopMove b with (nolock)
        inner join dbo.ShopMoveGoods g with (nolock) on g.ShopMoveID = b.ShopMoveID
        inner join #shops s on s.id = b.TOutShop
        where b.Posted = 1 and isnull(b.ShopTOutID, '') <> '' and s.franchise = 1
        union all
        select b.TInShop, b.Move_Date, isnull(g.InPrice, 0) * isnull(g.Quantity, 0)
        from dbo.ShopMove b with (nolock)
        inner join dbo.ShopMoveGoods g with (nolock) on g.ShopMoveID = b.ShopMoveID
        inner join #shops r on r.id = b.TInShop
        where b.Posted = 1 and isnull(b.ShopTInID, '') <> '' and r.franchise = 1
    ) x
    inner join #closing c on c.id = x.customer_id
    where x.bill_date >= c.savedate and x.bill_date < @before
    group by c.id

    if @result_name is null
        select id, cast(sum(amount) as decimal(18, 2)) amount from #result group by id
    else
    begin
        set @sql = N'select id, cast(sum(amount) as decimal(18, 2)) amount into ' + @result_name + N' from #result group by id'
        exec sp_executesql @sql
    end

    drop table #shops
    drop table #result
    drop table #closing
    drop table #ids
end
