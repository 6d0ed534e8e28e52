create procedure {{.AppSchemaName}}.p_update_accounting_delivery
    @BillID varchar(100),
    @ModuleID varchar(20) = 'Delivery'
{{.WithEncryption}}
as
begin
    set nocount on
    -- Rebuilds the accounting rows of one bill: which customers' receivables it raises (应收增加) or
    -- lowers (应收减少). The bill's customer and the customers it is accounted to (AccountCustomer_ID,
    -- followed along) form one chain, the warehouse's account customer and its followers the other;
    -- self-run customers (自营, 专柜) carry no receivable. The distribution and customer return
    -- procedures run this one with their module.

    if @ModuleID not in ('Delivery', 'Sorting', 'Pureceipt')
    begin
        raiserror(N'未实现%s', 16, 1, @ModuleID)
        return
    end

    declare @Warehouse_No varchar(50), @Customer_ID varchar(50), @PriceType varchar(50)
    -- Sale bills raise the customer chain's receivable and lower the warehouse chain's; a return
    -- does the opposite.
    declare @CustType int, @WareType int
    set @CustType = case when @ModuleID = 'Pureceipt' then 2 else 1 end
    set @WareType = 3 - @CustType

    if @ModuleID = 'Delivery'
        select @Warehouse_No = Warehouse_No, @Customer_ID = Customer_ID, @PriceType = [Mode]
        from dbo.Delivery where DeliveryID = @BillID
    else if @ModuleID = 'Sorting'
        select @Warehouse_No = Warehouse_No, @Customer_ID = Customer_ID, @PriceType = [Type]
        from dbo.Sorting where SortingID = @BillID
    else
        select @Warehouse_No = Warehouse_No, @Customer_ID = Customer_ID, @PriceType = [PriceType]
        from dbo.Pureceipt where PureceiptID = @BillID

    create table #ware (Warehouse_No varchar(50), AccountCustomer_ID varchar(50))
    insert into #ware (Warehouse_No, AccountCustomer_ID)
    select Warehouse_No, isnull(AccountCustomer_ID, '') from dbo.Warehouse where Warehouse_No = @Warehouse_No

    -- Each walk stops where the next customer is the bill's own or points back at the last member;
    -- the level cap ends longer cycles.
    create table #cust (Customer_ID varchar(50), AccountCustomer_ID varchar(50), Flag int)
    ;with cte1 (Customer_ID, AccountCustomer_ID, lvl) as (
        select Customer_ID, isnull(AccountCustomer_ID, ''), 0
        from dbo.Customer where Customer_ID = @Customer_ID
        union all
        select c.Customer_ID, isnull(c.AccountCustomer_ID, ''), p.lvl + 1
        from dbo.Customer c inner join cte1 p on c.Customer_ID = p.AccountCustomer_ID
        where c.Customer_ID <> @Customer_ID and isnull(c.AccountCustomer_ID, '') <> p.Customer_ID and p.lvl < 30
    )
    insert into #cust (Customer_ID, AccountCustomer_ID, Flag)
    select a.Customer_ID, a.AccountCustomer_ID, case when c.Mathod in ('自营', '专柜') then 1 else 0 end
    from cte1 a left join dbo.Customer c on c.Customer_ID = a.Customer_ID

    create table #acc (Customer_ID varchar(50), AccountCustomer_ID varchar(50), Flag int)
    ;with cte2 (Customer_ID, AccountCustomer_ID, lvl) as (
        select isnull(c.Customer_ID, ''), isnull(c.AccountCustomer_ID, ''), 0
        from #ware w left join dbo.Customer c on c.Customer_ID = w.AccountCustomer_ID
        union all
        select c.Customer_ID, isnull(c.AccountCustomer_ID, ''), p.lvl + 1
        from dbo.Customer c inner join cte2 p on c.Customer_ID = p.AccountCustomer_ID
        where c.Customer_ID <> isnull(@Customer_ID, '') and isnull(c.AccountCustomer_ID, '') <> p.Customer_ID
          and p.lvl < 30
    )
    insert into #acc (Customer_ID, AccountCustomer_ID, Flag)
    select a.Customer_ID, a.AccountCustomer_ID, case when c.Mathod in ('自营', '专柜') then 1 else 0 end
    from cte2 a left join dbo.Customer c on c.Customer_ID = a.Customer_ID

    create table #accex (Customer_ID varchar(50), AccountingType int)
    insert into #accex (Customer_ID, AccountingType)
    select a.Customer_ID, @CustType from #cust a
    where a.Flag = 0
      and not (a.AccountCustomer_ID = '' and a.Customer_ID in (select AccountCustomer_ID from #ware))
    union
    select b.Customer_ID, @WareType from #acc b
    where b.Flag = 0
      and not (b.AccountCustomer_ID = '' and b.Customer_ID in (select AccountCustomer_ID from #cust))

    -- A customer that the bill both raises and lowers is left alone.
    delete from #accex
    where Customer_ID in (select Customer_ID from #accex group by Customer_ID having count(distinct AccountingType) > 1)

    create table #res (id uniqueidentifier, accountingtype int, accountingname nvarchar(20), customer_id varchar(50),
                       abbrev varchar(100))
    insert into #res (id, accountingtype, accountingname, customer_id, abbrev)
    select newid(), x.AccountingType, case when x.AccountingType = 1 then N'应收增加' else N'应收减少' end,
           x.Customer_ID, c.abbrev
    from #accex x inner join dbo.Customer c on c.Customer_ID = x.Customer_ID
    where x.Customer_ID <> ''

    drop table #ware
    drop table #cust
    drop table #acc
    drop table #accex

    -- Inside the caller's transaction only this procedure's own work is undone on failure.
    declare @tc int
    set @tc = @@trancount
    begin try
        if @tc = 0
            begin transaction
        else
            save transaction p_update_accounting

        delete from dbo.AccountingList
        where AccountingID in (select AccountingID from dbo.Accounting where ModuleID = @ModuleID and BillID = @BillID)
        delete from dbo.Accounting where ModuleID = @ModuleID and BillID = @BillID

        insert into dbo.Accounting (AccountingID, ModuleID, BillID, AccountingType, RegistrationID, PriceType)
        select id, @ModuleID, @BillID, accountingtype, customer_id, @PriceType from #res

        if @ModuleID = 'Delivery'
            insert into dbo.AccountingList (AccountingID, Goods_No, Price, Quantity, Amount)
            select r.id, g.Goods_No, g.UnitPrice, g.Quantity, g.UnitPrice * g.Quantity
            from #res r cross join dbo.DeliveryGoods g where g.DeliveryID = @BillID
        else if @ModuleID = 'Sorting'
            insert into dbo.AccountingList (AccountingID, Goods_No, Price, Quantity, Amount)
            select r.id, g.Goods_No, g.UnitPrice, g.Quantity, g.UnitPrice * g.Quantity
            from #res r cross join dbo.SortingGoods g where g.SortingID = @BillID
        else
            insert into dbo.AccountingList (AccountingID, Goods_No, Price, Quantity, Amount)
            select r.id, g.Goods_No, g.BalancePrice, g.Quantity, g.BalancePrice * g.Quantity
            from #res r cross join dbo.PureceiptSSGoods g where g.PureceiptID = @BillID

        if @tc = 0
            commit transaction
    end try
    begin catch
        declare @msg nvarchar(2048)
        set @msg = error_message()
        if @tc = 0 or xact_state() = -1
        begin
            if @@trancount > 0 rollback transaction
        end
        else
            rollback transaction p_update_accounting
        drop table #res
        raiserror(@msg, 16, 1)
        return
    end catch

    drop table #res
end
