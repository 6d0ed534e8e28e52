insert into {{.Table}} (UserNo, Customer_ID) select distinct g.UserNo, ? from dbo.RightChannelGroup g
where g.UserNo <> ? and isnull(g.GroupID, '') <> ''
and g.GroupID in (select m.GroupID from dbo.RightChannelGroup m where m.UserNo = ?)
and not exists (select 1 from {{.Table}} r where r.UserNo = g.UserNo and r.Customer_ID = ?)
