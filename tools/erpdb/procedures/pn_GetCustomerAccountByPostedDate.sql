-- The balance brought forward of a customer at a moment (an audit time): every movement posted
-- before that moment and dated after the last closing before it, on top of that closing. A bill
-- audited at that very moment is not yet in it.
if object_id(N'dbo.pn_GetCustomerAccountByPostedDate', N'P') is null
    exec(N'create procedure dbo.pn_GetCustomerAccountByPostedDate as return 0')
go
alter procedure dbo.pn_GetCustomerAccountByPostedDate
    @Customer_ID varchar(100),
    @EndDate varchar(30)
as
begin
    set nocount on;
    declare @at datetime, @saved datetime, @amount decimal(18, 2), @moved decimal(18, 2);
    set @at = convert(datetime, @EndDate, 120);
    select top 1 @saved = SaveDate, @amount = isnull(Amount, 0)
    from dbo.HReceivable where Customer_ID = @Customer_ID and SaveDate < @at order by SaveDate desc;
    select @moved = sum(balance) from dbo.vCustomerAccount
    where Customer_ID = @Customer_ID and PostedDate < @at
      and (@saved is null or BillDate >= dateadd(day, datediff(day, 0, @saved) + 1, 0));
    -- Both parts as decimals, so that a customer without a closing keeps its cents.
    set @amount = isnull(@amount, 0) + isnull(@moved, 0);
    select @Customer_ID customer_id, @amount upamount;
end
go
