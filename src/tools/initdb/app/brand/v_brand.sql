-- One row per ERP brand with its own row; a brand without one counts as enabled.
create view {{.AppSchemaName}}.v_brand
as
select
    a.Brand as id,
    a.Brand as code,
    a.Brand as name,
    b.avatar_url,
    b.static_file_id,
    b.website,
    b.remark,
    b.order_index,
    isnull(b.state, 1) as state,
    b.cuserid,
    b.uuserid,
    b.created_at,
    b.updated_at
from dbo.DictBrand a with (nolock)
left join {{.AppSchemaName}}.brand b with (nolock) on b.id = a.Brand
