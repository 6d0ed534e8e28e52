-- The credit audit of a customer within one company: its credit limit, what it owes (the posted
-- fee bills of the company) and what is left.
if object_id(N'dbo.vCompanyCreditAudit', N'V') is not null
    drop view dbo.vCompanyCreditAudit
go
create view dbo.vCompanyCreditAudit
as
select co.Company_ID, c.Customer_ID, isnull(c.Credit, 0) credit, isnull(a.amount, 0) amount,
       isnull(c.Credit, 0) - isnull(a.amount, 0) balance
from dbo.Company co
cross join dbo.Customer c
left join (select f.Company_ID, f.Customer_ID, sum(isnull(f.Amount, 0)) amount
           from dbo.Charges f where f.Posted = 1 group by f.Company_ID, f.Customer_ID) a
    on a.Company_ID = co.Company_ID and a.Customer_ID = c.Customer_ID
go
