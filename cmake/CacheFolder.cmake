# The folder outside the work tree where a script keeps what it builds once for every checkout:
# $ENV{<env_name>} when set, else <XDG_CACHE_HOME or ~/.cache>/quorbel-plinq/<name>, as the
# scripts choose it.
function(plinq_cache_folder out env_name name)
  if(DEFINED ENV{${env_name}} AND NOT "$ENV{${env_name}}" STREQUAL "")
    set(${out} "$ENV{${env_name}}" PARENT_SCOPE)
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(${out} "$ENV{XDG_CACHE_HOME}/quorbel-plinq/${name}" PARENT_SCOPE)
  else()
    set(${out} "$ENV{HOME}/.cache/quorbel-plinq/${name}" PARENT_SCOPE)
  endif()
endfunction()
