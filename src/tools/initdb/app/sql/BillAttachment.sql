if not exists (select 1 from sysobjects where name = N'BillAttachment' and xtype = 'U')
begin
    create table [dbo].[BillAttachment] (
        [ID] uniqueidentifier not null constraint [DF_BillAttachment_ID] default (newid()),
        [BillType] varchar(50) not null,
        [BillID] varchar(50) not null,
        [FileName] varchar(300) not null,
        [SourceFileName] varchar(300) null,
        [FilePath] varchar(500) null,
        [FileSize] int null,
        [OrderIndex] int null,
        [Remark] varchar(200) null,
        [CreateUser] varchar(50) null,
        [CreateDate] datetime null,
        constraint [PK_BillAttachment] primary key clustered ([ID] asc)
            with (pad_index = off, statistics_norecompute = off, ignore_dup_key = off,
                  allow_row_locks = on, allow_page_locks = on) on [PRIMARY]
    ) on [PRIMARY]
end
