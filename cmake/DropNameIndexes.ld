/* Added to the linker's own layout (INSERT keeps its default script): the debugger name indexes
   that GCC writes beside split debug records go into no program. */
SECTIONS
{
    /DISCARD/ : { *(.debug_gnu_pubnames) *(.debug_gnu_pubtypes) }
}
INSERT AFTER .debug_info;
