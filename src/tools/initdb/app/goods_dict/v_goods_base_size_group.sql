-- For each size class its sizes in DisplayIndex order as the text of a JSON array of strings.
-- The elements are escaped as JSON first, so the XML concatenation meets no control character
-- and only its entities for &, < and > are turned back.
create view {{.AppSchemaName}}.v_goods_base_size_group
as
select c.Size_Class id,
    '[' + isnull(replace(replace(replace(stuff((
        select ',"' + replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(s.[Size], '\', '\\'), '"', '\"'), char(1), '\u0001'), char(2), '\u0002'), char(3), '\u0003'), char(4), '\u0004'), char(5), '\u0005'), char(6), '\u0006'), char(7), '\u0007'), char(8), '\b'), char(9), '\t'), char(10), '\n'), char(11), '\u000b'), char(12), '\f'), char(13), '\r'), char(14), '\u000e'), char(15), '\u000f'), char(16), '\u0010'), char(17), '\u0011'), char(18), '\u0012'), char(19), '\u0013'), char(20), '\u0014'), char(21), '\u0015'), char(22), '\u0016'), char(23), '\u0017'), char(24), '\u0018'), char(25), '\u0019'), char(26), '\u001a'), char(27), '\u001b'), char(28), '\u001c'), char(29), '\u001d'), char(30), '\u001e'), char(31), '\u001f') + '"'
        from dbo.DictSize s
        where s.Size_Class = c.Size_Class
        order by s.DisplayIndex, s.[Size]
        for xml path('')), 1, 1, ''), '&lt;', '<'), '&gt;', '>'), '&amp;', '&'), '') + ']' sizes
from (select distinct Size_Class from dbo.DictSize) c
