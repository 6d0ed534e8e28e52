insert into dbo.ChannelGroupCustEdit (GroupID, Customer_ID) select distinct isnull(g.GroupID, ''),
?
from dbo.RightChannelGroup g where g.UserNo = ?
and not exists (select 1 from dbo.ChannelGroupCustEdit c
where c.GroupID = isnull(g.GroupID, '') and c.Customer_ID = ?)
