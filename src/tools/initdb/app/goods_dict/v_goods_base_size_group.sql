-- For each size class the text of a JSON array of its sizes in DisplayIndex order, each size a
-- JSON string (the backslash written as \u005c, the quote and the control characters escaped).
-- The sizes are joined one by one along their order; a class holds far fewer sizes than the
-- recursion limit of 100.
create view {{.AppSchemaName}}.v_goods_base_size_group
as
with sizes (Size_Class, n, json) as (
    select d.Size_Class,
        row_number() over (partition by d.Size_Class order by d.DisplayIndex, d.[Size]),
        cast('"' + replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(d.[Size], '\', '\u005c'), '"', '\"'), char(1), '\u0001'), char(2), '\u0002'), char(3), '\u0003'), char(4), '\u0004'), char(5), '\u0005'), char(6), '\u0006'), char(7), '\u0007'), char(8), '\b'), char(9), '\t'), char(10), '\n'), char(11), '\u000b'), char(12), '\f'), char(13), '\r'), char(14), '\u000e'), char(15), '\u000f'), char(16), '\u0010'), char(17), '\u0011'), char(18), '\u0012'), char(19), '\u0013'), char(20), '\u0014'), char(21), '\u0015'), char(22), '\u0016'), char(23), '\u0017'), char(24), '\u0018'), char(25), '\u0019'), char(26), '\u001a'), char(27), '\u001b'), char(28), '\u001c'), char(29), '\u001d'), char(30), '\u001e'), char(31), '\u001f') + '"' as varchar(max))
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
