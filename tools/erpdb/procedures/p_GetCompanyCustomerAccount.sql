-- A customer's account as a company shows it. Without dates: brought forward before today,
-- today's movement, today's receipts, all receipts and the balance. With @EndDate alone: the
-- balance at the end of that day (ysamount, also upamount) and what came after it. With both:
-- the balance at the end of @StartDate (upamount) and the movement after it up to @EndDate
-- (ysamount, its bills in currentamount and its receipts in payment). Only the company's own rows
-- count: its warehouses' goods bills and its receipts and fees (vCustomerAccount2).
if object_id(N'dbo.p_GetCompanyCustomerAccount', N'P') is null
    exec(N'create procedure dbo.p_GetCompanyCustomerAccount as return 0')
go
alter procedure dbo.p_GetCompanyCustomerAccount
    @company_id varchar(100),
    @customer_id varchar(100),
    @CustomerTable varchar(100) = '',
    @StartDate varchar(30) = null,
    @EndDate varchar(30) = null,
    @AutoGetSaveDate int = 1,
    @DataTable varchar(100) = ''
as
begin
    set nocount on;
    declare @today datetime, @from datetime, @to datetime;
    -- With a table of customers: their accounts at the end date into @DataTable (Customer_ID,
    -- CurrentAmount, Payment, YsAmount), the movements counted from the closing (from the start
    -- without @AutoGetSaveDate); no rows for a company the ERP does not have.
    if isnull(@CustomerTable, '') <> ''
    begin
        exec dbo.p_GetCustomerAccount @Customer_ID = @customer_id, @EndDate = @EndDate,
            @AutoGetSaveDate = @AutoGetSaveDate, @CustomerTable = @CustomerTable, @DataTable = @DataTable;
        if not exists (select 1 from dbo.Company where Company_ID = @company_id)
        begin
            declare @sql nvarchar(max);
            set @sql = N'delete from ' + quotename(@DataTable);
            exec sp_executesql @sql;
        end
        return;
    end
    if not exists (select 1 from dbo.Company where Company_ID = @company_id) return;
    -- The company's account rows with their effect on the receivable: returns and receipts lower it.
    select [Type] [type], BillDate, Amount amount,
           case when [Type] in (N'退货', N'回款') then -Amount else Amount end balance
    into #account
    from dbo.vCustomerAccount2
    where Customer_ID = @customer_id and Company_ID = @company_id;
    if @EndDate is null
    begin
        set @today = dateadd(day, datediff(day, 0, getdate()), 0);
        select isnull(sum(case when BillDate < @today then balance else 0 end), 0) upamount,
               isnull(sum(case when BillDate >= @today and [type] <> N'回款' then balance else 0 end), 0) currentamount,
               isnull(sum(case when BillDate >= @today and [type] = N'回款' then amount else 0 end), 0) payment,
               isnull(sum(case when [type] = N'回款' then amount else 0 end), 0) sumamount,
               isnull(sum(balance), 0) ysamount
        from #account;
        return;
    end
    set @to = dateadd(day, 1, convert(datetime, @EndDate, 120));
    if @StartDate is null
    begin
        select isnull(sum(case when BillDate < @to then balance else 0 end), 0) upamount,
               isnull(sum(case when BillDate >= @to and [type] <> N'回款' then balance else 0 end), 0) currentamount,
               isnull(sum(case when BillDate >= @to and [type] = N'回款' then amount else 0 end), 0) payment,
               isnull(sum(case when BillDate < @to then balance else 0 end), 0) ysamount
        from #account;
        return;
    end
    set @from = dateadd(day, 1, convert(datetime, @StartDate, 120));
    select isnull(sum(case when BillDate < @from then balance else 0 end), 0) upamount,
           isnull(sum(case when BillDate >= @from and BillDate < @to and [type] <> N'回款' then balance else 0 end), 0) currentamount,
           isnull(sum(case when BillDate >= @from and BillDate < @to and [type] = N'回款' then amount else 0 end), 0) payment,
           isnull(sum(case when BillDate >= @from and BillDate < @to then balance else 0 end), 0) ysamount
    from #account;
end
go
