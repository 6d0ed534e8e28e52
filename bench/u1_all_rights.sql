update vantoq.ztuser set isadmin = 1 where id = 'U1'
delete from dbo.RightCust where UserNo = 'U1'
delete from dbo.RightWare where UserNo = 'U1'
delete from dbo.RightSupply where UserNo = 'U1'
insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部')
insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')
insert into dbo.RightSupply (UserNo, Supply_No) values ('U1', N'全部')
