# TARVIK::Args's entries: sound and easing.
module ArgsDocs
  def docs_method_sort_order
    [:docs_audio, :docs_easing]
  end

  def docs_audio
    <<~'DOCS'
      * DOCS: ~TARVIK::Args#audio~
      ~args.audio~ is a Hash of the sounds that play. Add an entry under a key
      of your choosing and it starts; delete the entry and it stops; change
      its values and the sound follows on the same tick. An entry's keys:
      - ~input~: the sound file (".wav", ".ogg" or ".mp3"), or generated samples (below).
      - ~x~, ~y~: its position, 0.0 by default (~z~ is accepted and not used).
      - ~gain~: its volume, 1.0 by default.
      - ~pitch~: its speed, 1.0 by default.
      - ~paused~: false by default.
      - ~looping~: false by default.
      - ~playtime~: the seconds played so far, written back every tick; set it to seek.
      - ~length~: the sound's length in seconds, written when it starts.
      An entry that does not loop is removed when its sound ends; a looping
      one plays until the game deletes it.

      #+begin_src ruby
        def tick args
          args.audio[:music] ||= { input: "sounds/theme.ogg", looping: true, gain: 0.5 }
          args.audio[:jump] = { input: "sounds/jump.wav" } if args.inputs.keyboard.key_down.space
          args.audio.delete(:music) if args.inputs.keyboard.key_down.m
        end
      #+end_src

      ** Audio Synthesis
      Instead of a file, ~input~ may be ~[channels, sample_rate, source]~: the
      game makes the samples itself.
      *** Sound Source
      The source is either an Array of samples from -1.0 to 1.0, played once,
      or something that answers ~call~ and returns the next samples each time
      it is asked (about 0.1 to 0.5 seconds' worth per call). With two
      channels the samples alternate left, right.
      *** Example
      A 440 Hz sine wave at 48000 samples a second, one channel:

      #+begin_src ruby
        def tick args
          args.state.phase ||= 0
          source = lambda do
            samples = Array.new(4800) do |i|
              Math.sin(2 * Math::PI * 440 * (args.state.phase + i) / 48000.0)
            end
            args.state.phase += 4800
            samples
          end
          args.audio[:tone] ||= { input: [1, 48000, source] }
        end
      #+end_src
    DOCS
  end

  def docs_easing
    <<~'DOCS'
      * DOCS: ~TARVIK::Args#easing~
      ~args.easing.ease(start_tick, current_tick, duration, *definitions)~
      returns a value from 0 to 1: how far a movement that began at
      ~start_tick~ and lasts ~duration~ ticks has come. The definitions shape
      the curve:
      - ~:identity~: straight, the same speed all the way.
      - ~:flip~: from 1 down to 0.
      - ~:quad~, ~:cube~, ~:quart~, ~:quint~: slow start, fast finish, each stronger.
      Several definitions apply one after another: ~:flip, :quad, :flip~ starts
      fast and ends slowly.

      #+begin_src ruby
        def tick args
          progress = args.easing.ease(0, Kernel.tick_count, 120, :flip, :quad, :flip)
          args.outputs.solids << [100 + 1000 * progress, 340, 40, 40]
        end
      #+end_src

      A definition may also be a lambda of your own. It gets the progress
      (0 to 1), the start tick and the duration and returns the new progress,
      which the engine keeps between 0 and 1:

      #+begin_src ruby
        def tick args
          bounce = lambda { |x, start_tick, duration| (Math.sin(x * Math::PI * 3)).abs }
          height = args.easing.ease(0, Kernel.tick_count, 180, bounce)
          args.outputs.solids << [620, 100 + 400 * height, 40, 40]
        end
      #+end_src

      Or extend the definitions: a method of ~TARVIK::Easing~ becomes a Symbol
      every ~ease~ call can name.

      #+begin_src ruby
        module TARVIK
          module Easing
            def self.smooth_step(x)
              x * x * (3 - 2 * x)
            end
          end
        end

        def tick args
          progress = args.easing.ease(0, Kernel.tick_count, 90, :smooth_step)
          args.outputs.solids << [100 + 1000 * progress, 200, 40, 40]
        end
      #+end_src
    DOCS
  end
end

module TARVIK
  class Args
    extend Docs
    extend ArgsDocs
  end
end
