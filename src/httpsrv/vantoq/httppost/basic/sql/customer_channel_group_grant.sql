insert into dbo.ChannelGroupCust (GroupID, Customer_ID) select distinct g.GroupID, ?
from dbo.RightChannelGroup g where g.UserNo = ? and isnull(g.GroupID, '') <> ''
and not exists (select 1 from dbo.ChannelGroupCust c where c.GroupID = g.GroupID and c.Customer_ID
= ?)
