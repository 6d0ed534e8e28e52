select case when exists (select 1 from dbo.HPayable where Supply_No = ?) then 1 else 0 end used
