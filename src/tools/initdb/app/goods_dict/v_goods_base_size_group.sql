-- For each size class the text of a JSON array of its sizes in DisplayIndex order, each size a
-- JSON string (the backslash written as \u005c, the quote and the control characters escaped).
-- The sizes are joined one by one along their order; a class holds far fewer sizes than the
-- recursion limit of 100.
create view {{.AppSchemaName}}.v_goods_base_size_group
as
with sizes (Size_Class, n, json) as (
    select d.Size_Class,
        row_number() over (partition by d.Size_Class order by d.DisplayIndex, d.[Size]),
        cast('"' + {{template "json_escaped" "d.[Size]"}} + '"' as varchar(max))
    from dbo.DictSize d
),
joined (Size_Class, n, json) as (
    select s.Size_Class, s.n, s.json from sizes s where s.n = 1
    union all
    select s.Size_Class, s.n, cast(j.json + ',' + s.json as varchar(max))
    from joined j
    join sizes s on s.Size_Class = j.Size_Class and s.n = j.n + 1
)
select j.Size_Class id, cast('[' + j.json + ']' as varchar(max)) sizes
from joined j
where j.n = (select max(s.n) from sizes s where s.Size_Class = j.Size_Class)
