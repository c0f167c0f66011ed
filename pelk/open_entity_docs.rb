# TARVIK::OpenEntity's entries (`args.state`).
module OpenEntityDocs
  def docs_class
    <<~'DOCS'
      * DOCS: ~TARVIK::OpenEntity~
      ~args.state~ is an open entity: ask it for a property it does not have
      and you get a new empty entity back instead of an error, so a path of
      any depth can be assigned without creating the objects in between.
      Reading a property that was never set gives an entity that acts as
      ~nil~ in a condition, so ~||=~ sets a starting value once.

      #+begin_src ruby
        def tick args
          args.state.player.position.x ||= 100
          args.state.player.position.y ||= 100
          args.state.player.position.x += 1
          args.outputs.solids << [args.state.player.position.x, args.state.player.position.y, 40, 40]
        end
      #+end_src
    DOCS
  end

  def docs_as_hash
    <<~'DOCS'
      * DOCS: ~TARVIK::OpenEntity#as_hash~
      ~as_hash~ returns the Hash that holds the entity's properties, including
      the ones the engine keeps for every entity (~entity_id~, ~created_at~ ...).
      Change the Hash and the entity changes with it.

      #+begin_src ruby
        def tick args
          args.state.score ||= 0
          puts args.state.as_hash if Kernel.tick_count == 0
        end
      #+end_src
    DOCS
  end
end

module TARVIK
  class OpenEntity
    extend Docs
    extend OpenEntityDocs
  end
end
