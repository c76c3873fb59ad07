// The common path of every API thunk (x86-64, System V).
//
// A thunk loads the address of its 24-byte data slot {lock request, plain
// function, this dispatcher} into r11 and jumps here with the caller's return
// address and arguments untouched. The dispatcher keeps the six integer and
// eight vector argument registers, rax (the vector count of variadic calls)
// and eight words of stack arguments; moves onto the runtime stack when the
// thread's stack-switch record says so; runs the call bracket around the
// plain function; and returns its rax and xmm0 on the caller's stack.

        .intel_syntax noprefix
        .text

        .globl  ThunkDispatch
        .type   ThunkDispatch, @function
        .p2align 4
ThunkDispatch:
        .cfi_startproc
        push    rbp
        .cfi_def_cfa_offset 16
        .cfi_offset rbp, -16
        mov     rbp, rsp
        .cfi_def_cfa_register rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        .cfi_offset rbx, -24
        .cfi_offset r12, -32
        .cfi_offset r13, -40
        .cfi_offset r14, -48
        .cfi_offset r15, -56
        sub     rsp, 200                # argument block, 16-aligned
        mov     [rsp], rdi
        mov     [rsp + 8], rsi
        mov     [rsp + 16], rdx
        mov     [rsp + 24], rcx
        mov     [rsp + 32], r8
        mov     [rsp + 40], r9
        mov     [rsp + 48], rax
        movaps  [rsp + 64], xmm0
        movaps  [rsp + 80], xmm1
        movaps  [rsp + 96], xmm2
        movaps  [rsp + 112], xmm3
        movaps  [rsp + 128], xmm4
        movaps  [rsp + 144], xmm5
        movaps  [rsp + 160], xmm6
        movaps  [rsp + 176], xmm7
        mov     rbx, r11                # the slot
        mov     r12, rsp                # the argument block
        call    ThunkSwitchRecord       # the record when this call moves stacks, else 0
        mov     r13, rax
        test    rax, rax
        jz      1f
        mov     r14, [r13]              # the enclosing call's application position
        mov     [r13], r12              # callbacks of this call run below here
        mov     byte ptr [r13 + 16], 1
        mov     rsp, [r13 + 8]          # onto the runtime stack
1:
        and     rsp, -16
        sub     rsp, 64
        mov     rax, [rbp + 16]         # stack arguments, as a fixed block
        mov     [rsp], rax
        mov     rax, [rbp + 24]
        mov     [rsp + 8], rax
        mov     rax, [rbp + 32]
        mov     [rsp + 16], rax
        mov     rax, [rbp + 40]
        mov     [rsp + 24], rax
        mov     rax, [rbp + 48]
        mov     [rsp + 32], rax
        mov     rax, [rbp + 56]
        mov     [rsp + 40], rax
        mov     rax, [rbp + 64]
        mov     [rsp + 48], rax
        mov     rax, [rbp + 72]
        mov     [rsp + 56], rax
        mov     rdi, rbx
        call    ThunkBracketEnter       # whether the bracket was run
        mov     r15, rax
        mov     rdi, [r12]
        mov     rsi, [r12 + 8]
        mov     rdx, [r12 + 16]
        mov     rcx, [r12 + 24]
        mov     r8, [r12 + 32]
        mov     r9, [r12 + 40]
        movaps  xmm0, [r12 + 64]
        movaps  xmm1, [r12 + 80]
        movaps  xmm2, [r12 + 96]
        movaps  xmm3, [r12 + 112]
        movaps  xmm4, [r12 + 128]
        movaps  xmm5, [r12 + 144]
        movaps  xmm6, [r12 + 160]
        movaps  xmm7, [r12 + 176]
        mov     rax, [r12 + 48]
        call    [rbx + 8]
        mov     [rsp], rax              # the result, over the spent stack arguments
        movq    [rsp + 8], xmm0
        mov     rdi, rbx
        mov     rsi, r15
        call    ThunkBracketLeave
        mov     rax, [rsp]
        movq    xmm0, [rsp + 8]
        test    r13, r13
        jz      2f
        mov     [r13], r14
        mov     byte ptr [r13 + 16], 0
2:
        lea     rsp, [rbp - 40]         # back on the caller's stack
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        .cfi_def_cfa rsp, 8
        ret
        .cfi_endproc
        .size   ThunkDispatch, . - ThunkDispatch

        .section .note.GNU-stack, "", @progbits
