# Numeric's entries: numbers as points in game time.
module NumericDocs
  def docs_method_sort_order
    [:docs_frame_index, :docs_elapsed_time, :docs_elapsed?, :docs_new?]
  end

  def docs_frame_index
    <<~'DOCS'
      * DOCS: ~Numeric#frame_index~
      Called on the tick an animation started, ~frame_index~ says which frame
      to show now. Give it the number of frames, how many ticks each frame is
      held and whether the animation repeats, either in that order or by
      name (~count:~, ~hold_for:~, ~repeat:~, ~tick_count_override:~). It
      returns ~nil~ before the start and after a non-repeating animation ended.

      #+begin_src ruby
        def tick args
          index = 0.frame_index(6, 4, true)
          args.outputs.sprites << [600, 320, 64, 64, "sprites/walk-#{index}.png"]
          again = 0.frame_index(count: 6, hold_for: 4, repeat: true)
          args.outputs.labels << [10, 700, "frame #{again}"]
        end
      #+end_src
    DOCS
  end

  def docs_elapsed_time
    <<~'DOCS'
      * DOCS: ~Numeric#elapsed_time~
      The number of ticks since the tick the number stands for.

      #+begin_src ruby
        def tick args
          args.state.started_at ||= Kernel.tick_count
          args.outputs.labels << [10, 700, "running for #{args.state.started_at.elapsed_time} ticks"]
        end
      #+end_src
    DOCS
  end

  def docs_elapsed?
    <<~'DOCS'
      * DOCS: ~Numeric#elapsed?~
      ~elapsed?(offset = 0)~ is true once more ticks than ~offset~ have passed
      since the tick the number stands for: ~at.elapsed?(60)~ waits one second.

      #+begin_src ruby
        def tick args
          args.state.spawned_at ||= Kernel.tick_count
          args.outputs.labels << [640, 360, "GO!", 10, 1] if args.state.spawned_at.elapsed?(2.seconds)
        end
      #+end_src
    DOCS
  end

  def docs_new?
    <<~'DOCS'
      * DOCS: ~Numeric#new?~
      ~new?~ is true on the very tick the number stands for (its elapsed time
      is 0): the place for work that happens once when something appears.

      #+begin_src ruby
        def tick args
          args.state.created_at ||= Kernel.tick_count
          puts "created just now" if args.state.created_at.new?
        end
      #+end_src
    DOCS
  end
end

class Numeric
  extend Docs
  extend NumericDocs
end
