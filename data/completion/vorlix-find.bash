# bash completion for vorlix-find

_vorlix_find()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    # "--sort=da" as well as "--sort da"; bash splits the word at "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    case $prev in
        -s|--sort)
            mapfile -t COMPREPLY < <(compgen -W 'name folder date size attr place' -- "$cur")
            return
            ;;
        --suche)
            # Saved searches, and folders on the way to them.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -X '!*.vorlix-suche' -- "$cur"; compgen -d -- "$cur")
            return
            ;;
        -n|--name|-x|--exclude|-t|--text|-a|--attr|--min-kb|--max-kb|-j|--threads)
            return
            ;;
    esac

    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
    done
    if [[ $i -eq $COMP_CWORD && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-n --name -x --exclude -t --text -c --case
            -C --text-case -D --documents --no-cache --min-kb --max-kb -a --attr -H --hidden --suche -s --sort -r --desc
            -l --long --lines -0 --null --show-skipped -j --threads --help --version' -- "$cur")
        return
    fi

    # Folders only; names with blanks stay whole.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _vorlix_find vorlix-find
