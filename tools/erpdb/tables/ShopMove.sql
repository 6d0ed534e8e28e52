if object_id(N'dbo.[ShopMove]', N'U') is null
create table dbo.[ShopMove] (
    ShopMoveID varchar(20) not null primary key,
    TOutShop varchar(50) null,
    TInShop varchar(50) null,
    ShopTOutID varchar(20) null,
    ShopTInID varchar(20) null,
    Move_Date datetime null,
    Posted bit null
)
