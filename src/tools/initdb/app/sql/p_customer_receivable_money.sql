create procedure {{.AppSchemaName}}.p_customer_receivable_money
    @customer_ids_table varchar(100) = '',
    @customer_id_field varchar(100) = 'id',
    @customer_id varchar(100) = '',
    @end_date varchar(20) = '',
    @result_table varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- The receivable of each customer at the cut-off: the amount of its last closing not after
    -- the cut-off, plus the ERP accounting of the posted bills dated after that closing day and
    -- not after the cut-off day.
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

    declare @self_transfer_free bit, @channel_commission bit
    set @self_transfer_free = 0
    set @channel_commission = 0
    if exists (select 1 from dbo.[Options] with (nolock)
               where [Name] = 'SelfSupportAllocatNoReceivable' and ltrim(rtrim([Data])) = '1')
        set @self_transfer_free = 1
    -- object_id rather than sys.objects: its cost does not grow with the tables of the database.
    if object_id(N'dbo.ChannelCommissionPolicy', N'U') is not null
        set @channel_commission = 1

    -- The ERP's accounting of each counted bill: its module, its number and the date it counts by.
    insert into #result (id, amount)
    select c.id, sum(isnull(l.Amount, 0) * case when a.AccountingType = 1 then 1 else -1 end)
    from dbo.Accounting a with (nolock)
    inner join dbo.AccountingList l with (nolock) on l.AccountingID = a.AccountingID
    inner join (
        select 'Delivery' module, DeliveryID bill_id, Delivery_Date bill_date
        from dbo.Delivery with (nolock) where Posted = 1 and [Type] in (1, 2, 3)
        union all
        select 'WareLoadOut', DeliveryID, Delivery_Date
        from dbo.Delivery with (nolock) where Posted = 1 and [Type] = 3
        union all
        -- Transfers between two self-run shops stay out when the ERP option says so.
        select 'ShopTout', b.ShopToutID, b.Tout_Date
        from dbo.ShopTout b with (nolock)
        where b.Posted = 1
          and (@self_transfer_free = 0
               or not exists (select 1 from dbo.Customer t with (nolock)
                              where t.Customer_ID = b.TinShop and t.Mathod in (N'自营', N'专柜'))
               or not exists (select 1 from dbo.Customer s with (nolock)
                              where s.Customer_ID = b.ToutShop and s.Mathod in (N'自营', N'专柜')))
        union all
        select 'Pureceipt', PureceiptID, Receipt_Date
        from dbo.Pureceipt with (nolock) where Posted = 1
        union all
        select 'PuReturn', b.PuReturnID, b.Receipt_Date
        from dbo.PuReturn b with (nolock)
        where b.Posted = 1
          and not exists (select 1 from dbo.PuReceipt r with (nolock) where r.PuReturnID = b.PuReturnID)
        union all
        select 'Check', CheckID, CheckDate
        from dbo.vn_Check with (nolock) where Posted = 1
        union all
        -- Commissions are booked without a posted flag of their own.
        select 'ChannelCommission', b.DeliveryID, b.Delivery_Date
        from dbo.Delivery b with (nolock)
        inner join dbo.KS2_RetailOrder o with (nolock) on o.RetailOrderID = b.RetailOrderID
        where @channel_commission = 1
        union all
        select 'ChannelCommission', b.CheckID, b.CheckDate
        from dbo.vn_Check b with (nolock)
        inner join dbo.KS2_RetailOrder o with (nolock) on o.RetailOrderID = b.RetailOrderID
        where @channel_commission = 1
    ) b on b.module = a.ModuleID and b.bill_id = a.BillID
    inner join #closing c on c.id = a.RegistrationID
    where b.bill_date >= c.savedate and b.bill_date < @before
    group by c.id

    -- Check-off bills that the ERP has not put into its accounting yet.
    insert into #result (id, amount)
    select c.id, sum(isnull(g.BalancePrice, 0) * isnull(g.Quantity, 0))
    from dbo.[Check] b with (nolock)
    inner join dbo.CheckGoods g with (nolock) on g.CheckID = b.CheckID
    inner join #closing c on c.id = b.Customer_ID
    left join dbo.Customer u with (nolock) on u.Customer_ID = b.Customer_ID
    left join dbo.KS2_RetailOrder o with (nolock) on o.RetailOrderID = b.RetailOrderID
    where b.Posted = 1 and b.CheckDate >= c.savedate and b.CheckDate < @before
      and not exists (select 1 from dbo.Accounting x with (nolock) where x.ModuleID = 'Check' and x.BillID = b.CheckID)
      and (isnull(b.RetailOrderID, '') = ''
           or (isnull(o.Customer_ID, '') = '' and isnull(o.SaleTypeID, 0) <> 1 and isnull(b.SaleFlow, 0) = 0)
           or (isnull(b.SaleFlow, 0) <> 2 and isnull(o.SaleTypeID, 0) <> 1 and isnull(g.Status, '') <> N'退货')
           or isnull(u.AccountCustomer_ID, '') <> '')
    group by c.id

    -- Fees raise the receivable; fees booked against it and receipts lower it.
    insert into #result (id, amount)
    select c.id, sum(x.amount)
    from (select Customer_ID, Charge_Date bill_date, isnull(Amount, 0) amount
          from dbo.Charges with (nolock) where Posted = 1
          union all
          select Customer_ID, Charge_Date, -isnull(Amount, 0)
          from dbo.ChargesEx with (nolock) where Posted = 1 and AddInAccount = 1
          union all
          select Customer_ID, Received_Date, -isnull(Amount, 0)
          from dbo.Payment with (nolock) where Posted = 1) x
    inner join #closing c on c.id = x.Customer_ID
    where x.bill_date >= c.savedate and x.bill_date < @before
    group by c.id

    if @result_name is null
        select id, cast(sum(amount) as decimal(18, 2)) amount from #result group by id
    else
    begin
        set @sql = N'select id, cast(sum(amount) as decimal(18, 2)) amount into ' + @result_name + N' from #result group by id'
        exec sp_executesql @sql
    end

    drop table #result
    drop table #closing
    drop table #ids
end
