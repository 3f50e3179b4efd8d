# bash completion for animgraph
_animgraph() {
  local cur prev words cword
  _init_completion 2>/dev/null || {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  }
  local commands="info recode optimize edit convert frames play copy paste bench"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case " $commands " in *" ${words[i]} "*) command=${words[i]}; break ;; esac
  done

  case $prev in
    -o|--output|--palette)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --method)
      COMPREPLY=($(compgen -W "none system20 halftone systemgray monochrome grayscale webcube octree octree-system custom" -- "$cur")); return ;;
    --dither)
      COMPREPLY=($(compgen -W "nearest floyd-steinberg stucki sierra jarvis stevenson-arce burkes" -- "$cur")); return ;;
    --color-table)
      COMPREPLY=($(compgen -W "auto global local" -- "$cur")); return ;;
    --disposal)
      COMPREPLY=($(compgen -W "none asis background previous" -- "$cur")); return ;;
    --resize-method)
      COMPREPLY=($(compgen -W "sample smooth" -- "$cur")); return ;;
    --steps)
      COMPREPLY=($(compgen -W "trim,diff,drop,pack,reduce,merge,crop,codesize,choose,smallest,unseen trim diff drop pack reduce merge crop codesize choose smallest unseen" -- "$cur")); return ;;
    --delay|--loop|--bits|--seconds|--timeout|--scale|--transparent|--comment|--crop|--resize|--background|--delete)
      return ;;
  esac

  local global="-q --quiet -v --verbose -V --version -h --help"
  local out="-o --output --force"
  local opts
  case $command in
    "") COMPREPLY=($(compgen -W "$commands $global" -- "$cur")); return ;;
    info) opts="--json" ;;
    recode) opts="--rle -b --batch $out" ;;
    optimize) opts="--steps --lossy --lossy= -b --batch $out" ;;
    edit) opts="--delete --delay --disposal --loop --no-loop --transparent --no-transparent --comment --no-comments --crop --resize --resize-method -b --batch $out" ;;
    convert) opts="--method --bits --palette --dither --color-table --delay --loop --rle $out" ;;
    frames) opts="--background -o --output" ;;
    play) opts="--headless --seconds --trace --scale" ;;
    copy) opts="--seconds" ;;
    paste) opts="--timeout $out" ;;
    bench) opts="--seconds" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$opts $global" -- "$cur"))
  elif [[ $command == frames && $prev != frames && ${words[cword-2]} == frames ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    # GIFs first; any file when none match (OUT, pictures for convert).
    COMPREPLY=($(compgen -f -X '!*.[gG][iI][fF]' -- "$cur") $(compgen -d -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 0 ]] && COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _animgraph animgraph
