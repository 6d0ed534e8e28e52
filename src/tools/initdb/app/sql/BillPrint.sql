if not exists (select 1 from sysobjects where name = N'BillPrint' and xtype = 'U')
begin
    create table [dbo].[BillPrint] (
        [BillType] varchar(50) not null,
        [BillNo] varchar(50) not null,
        [Quantity] int not null constraint [DF_BillPrint_Quantity] default (1),
        constraint [PK_BillPrint] primary key ([BillType], [BillNo])
    )
end
