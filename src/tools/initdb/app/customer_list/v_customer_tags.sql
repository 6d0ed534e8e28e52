-- For each customer with tags the text of a JSON array of its tags, one object of strings per tag
-- in the order of the tag ids. The tags are joined one by one along that order; a customer holds
-- far fewer tags than the recursion limit of 100.
create view {{.AppSchemaName}}.v_customer_tags
as
with tags (customer_id, n, json) as (
    select t.customer_id,
        row_number() over (partition by t.customer_id order by b.id),
        cast(N'{"id":"' + {{template "json_escaped" "rtrim(b.id)"}} + N'","name":"' + {{template "json_escaped" "isnull(b.name, '')"}}
            + N'","background_color":"' + {{template "json_escaped" "isnull(b.background_color, '')"}}
            + N'","foreground_color":"' + {{template "json_escaped" "isnull(b.foreground_color, '')"}}
            + N'","filled":"' + case when b.filled = 1 then N'1' else N'0' end + N'"}' as nvarchar(max))
    from {{.AppSchemaName}}.customer_tag t with (nolock)
    inner join {{.AppSchemaName}}.customer_base_tag b with (nolock) on b.id = t.tag_id
),
joined (customer_id, n, json) as (
    select s.customer_id, s.n, s.json from tags s where s.n = 1
    union all
    select s.customer_id, s.n, cast(j.json + N',' + s.json as nvarchar(max))
    from joined j
    join tags s on s.customer_id = j.customer_id and s.n = j.n + 1
)
select j.customer_id, cast(N'[' + j.json + N']' as nvarchar(max)) tags
from joined j
where j.n = (select max(s.n) from tags s where s.customer_id = j.customer_id)
