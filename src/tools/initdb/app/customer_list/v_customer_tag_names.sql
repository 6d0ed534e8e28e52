-- For each customer with tags its tag names joined by ",", in the order of the tag ids.
create view {{.AppSchemaName}}.v_customer_tag_names
as
with tags (customer_id, n, name) as (
    select t.customer_id,
        row_number() over (partition by t.customer_id order by b.id),
        cast(isnull(b.name, '') as nvarchar(max))
    from {{.AppSchemaName}}.customer_tag t with (nolock)
    inner join {{.AppSchemaName}}.customer_base_tag b with (nolock) on b.id = t.tag_id
),
joined (customer_id, n, name) as (
    select s.customer_id, s.n, s.name from tags s where s.n = 1
    union all
    select s.customer_id, s.n, cast(j.name + N',' + s.name as nvarchar(max))
    from joined j
    join tags s on s.customer_id = j.customer_id and s.n = j.n + 1
)
select j.customer_id, j.name tags
from joined j
where j.n = (select max(s.n) from tags s where s.customer_id = j.customer_id)
