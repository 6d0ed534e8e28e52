select cast(isnull(Posted, 0) as int) posted, rtrim(Customer_ID) customer_id
from dbo.Sorting with (updlock, holdlock)
where SortingID = ?
