# The reference reads the headers' own comments: a comment line before a declaration
# becomes its documentation (// to ///), and a comment behind a member documents that
# member (// to ///<). Comment lines that already are documentation stay as they are.
s#^([[:space:]]*)//([^/]|$)#\1///\2#
# The comment after a closing brace names what closes ("}  // namespace keys"): it
# documents nothing, and as ///< it would become the next declaration's description.
s#^([[:space:]]*\}[;]?)[[:space:]]+//.*$#\1#
s#([;,{}]|[^[:space:]/]\))[[:space:]]+//[[:space:]]#\1  ///< #
